DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT dnum FROM dept WHERE mgr = 'black' UNION VALUES 50, -1;
