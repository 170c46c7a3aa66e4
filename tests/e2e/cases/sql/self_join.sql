DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT e.name, f.name FROM emp e, emp f WHERE e.dno = f.dno AND e.salary = 3000;
