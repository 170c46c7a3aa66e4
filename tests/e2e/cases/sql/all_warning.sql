DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT ALL name FROM emp WHERE dno = 30;
