-- idle has no rows and no column names it: it adds nothing.
DATALOG SCHEMA emp(name, dno, salary), idle(who);
SELECT e.name FROM emp e, idle;
