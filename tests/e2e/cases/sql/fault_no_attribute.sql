DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT e.wage FROM emp e;
