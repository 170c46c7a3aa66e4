DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT t.name, d.dname FROM dept d,
  (SELECT name, dno FROM emp WHERE salary = 2500) AS t WHERE t.dno = d.dnum;
