DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT e.name, m.salary FROM emp e, dept d, emp m
  WHERE e.dno = d.dnum AND d.mgr = m.name AND e.salary = 3500;
