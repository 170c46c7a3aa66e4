-- A constant row, once, from a relation without rows.
DATALOG SCHEMA idle(who);
SELECT 7 FROM idle;
