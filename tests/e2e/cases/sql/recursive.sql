DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
-- who works under whom, through the managers of the departments
WITH RECURSIVE under(low, high) AS (
    SELECT name, mgr FROM emp, dept WHERE dno = dnum
  UNION
    SELECT u.low, d.mgr FROM under u, emp e, dept d WHERE u.high = e.name AND e.dno = d.dnum)
SELECT high FROM under WHERE low = 'smith';
