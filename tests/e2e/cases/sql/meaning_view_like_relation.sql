-- The view dept adds rows to the relation dept.
DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
WITH dept(dnum, dname, mgr) AS (SELECT dno, name, name FROM emp)
SELECT dname FROM dept;
