DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT mgr FROM emp;
