DATALOG SCHEMA book(title, author, shelf), loan(title, reader), reader(name, town);
-- A subquery in the FROM clause, with a correlation name and its columns.
SELECT b.author FROM book b, (SELECT title FROM loan WHERE reader = 'ann') AS t(lent)
WHERE b.title = t.lent;
