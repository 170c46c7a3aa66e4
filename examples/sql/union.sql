DATALOG SCHEMA book(title, author, shelf), loan(title, reader), reader(name, town);
-- Books on shelf 1 and books on loan (a set: each title once).
SELECT title FROM book WHERE shelf = 1 UNION SELECT title FROM loan;
