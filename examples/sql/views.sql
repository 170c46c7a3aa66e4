-- Every .sql file first declares the columns of the relations it reads
-- (facts of the rule-language files on the command line, here library.dl).
DATALOG SCHEMA book(title, author, shelf), loan(title, reader), reader(name, town);
-- Who from Graz has which book on loan: a view (WITH) and a join.
WITH graz(who) AS (SELECT name FROM reader WHERE town = 'graz')
SELECT l.title, g.who FROM loan l, graz g WHERE l.reader = g.who;
