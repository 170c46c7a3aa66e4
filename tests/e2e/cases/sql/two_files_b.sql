DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT dname FROM dept WHERE mgr = 'black';
