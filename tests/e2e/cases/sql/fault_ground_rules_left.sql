DATALOG SCHEMA emp(name, dno, salary), pick(d);
SELECT name FROM emp, pick WHERE dno = d;
