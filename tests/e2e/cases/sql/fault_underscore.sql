DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT _name FROM emp;
