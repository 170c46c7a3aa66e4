datalog-schema emp(name, dno, salary);
DATALOGSCHEMA dept(dnum, dname, mgr);
DATALOG-SCHEMA x(a), y(b);
select name from emp where dno = 40;
