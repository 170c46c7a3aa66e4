DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT name, 'Salary:', salary, 'in department', dno FROM emp WHERE dno = 20;
