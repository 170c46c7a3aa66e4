DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT name FROM emp WHERE salary = 3000.5;
