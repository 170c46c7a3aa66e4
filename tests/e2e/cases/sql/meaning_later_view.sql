-- The second statement's view v adds the departments to the view v the
-- first statement prints.
DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
WITH v(x) AS (SELECT name FROM emp WHERE dno = 10) SELECT x FROM v;
WITH v(x) AS (SELECT dname FROM dept) SELECT x FROM v;
