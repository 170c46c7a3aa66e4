DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
-- a typo in the relation name
SELECT name
FROM emps;
