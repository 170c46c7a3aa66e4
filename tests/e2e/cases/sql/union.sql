DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT name FROM emp WHERE dno = 30 UNION SELECT mgr FROM dept WHERE dnum = 10;
