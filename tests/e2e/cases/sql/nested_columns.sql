DATALOG SCHEMA emp(name, dno, salary), dept(dnum, dname, mgr);
SELECT who FROM (SELECT mgr FROM dept WHERE dname = 'board') boss(who);
