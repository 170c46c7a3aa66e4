DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
TABLE dept;
