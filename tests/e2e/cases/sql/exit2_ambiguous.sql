DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT name FROM emp, (SELECT name FROM emp) AS t;
