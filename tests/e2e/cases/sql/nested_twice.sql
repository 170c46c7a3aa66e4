DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT x FROM (SELECT y AS x FROM (SELECT name AS y FROM emp WHERE dno = 30) AS inner1) AS outer1;
