DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT salary * 2 FROM emp;
