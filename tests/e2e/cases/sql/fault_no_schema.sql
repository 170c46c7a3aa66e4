DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT p.x FROM project p;
