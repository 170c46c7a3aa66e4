DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT name FROM emp UNION SELECT dnum, mgr FROM dept;
