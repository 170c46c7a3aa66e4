DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
-- employees who manage no department
SELECT name FROM emp EXCEPT SELECT mgr FROM dept;
