DATALOG SCHEMA book(title, author, shelf), loan(title, reader), reader(name, town);
-- Books by Austen that are on loan.
SELECT title FROM book WHERE author = 'austen' INTERSECT SELECT title FROM loan;
