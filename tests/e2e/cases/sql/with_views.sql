DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
WITH sales(who) AS (SELECT name FROM emp WHERE dno = 10),
     rich AS (SELECT name FROM emp WHERE salary = 3500)
SELECT who FROM sales, rich WHERE who = name;
