DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);

SELECT name FROM emp WHERE dno = 10 UNION SELECT FROM emp;
