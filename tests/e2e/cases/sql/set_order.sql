DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
-- UNION and EXCEPT group from the left, INTERSECT binds tighter
SELECT name FROM emp WHERE dno = 10 UNION SELECT name FROM emp WHERE dno = 20
EXCEPT SELECT mgr FROM dept INTERSECT SELECT name FROM emp WHERE dno = 20;
