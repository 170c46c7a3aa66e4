DATALOG SCHEMA book(title, author, shelf), loan(title, reader), reader(name, town);
-- SELECT * is not supported: the run stops with exit code 9.
SELECT * FROM book;
