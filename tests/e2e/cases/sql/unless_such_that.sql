DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
WITH big(n) AS (SELECT name FROM emp WHERE salary = 5000)
UNLESS (EXISTS SELECT mgr FROM dept WHERE dnum = 10)
SUCH THAT (EXISTS SELECT name FROM emp WHERE dno = 30)
SELECT n FROM big;
