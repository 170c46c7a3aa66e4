DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
-- every employee with the name of their department
SELECT name, dname FROM emp, dept WHERE dno = dnum;
