DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT dname FROM dept UNION VALUES 'x', 'Big Board';
