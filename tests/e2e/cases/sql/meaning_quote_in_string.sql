-- A string holds no quote: the doubled quote is a syntax error.
DATALOG SCHEMA emp(name, dno, salary);
SELECT dno FROM emp WHERE name = 'it''s';
