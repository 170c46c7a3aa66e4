DATALOG SCHEMA book(title, author, shelf), loan(title, reader), reader(name, town);
-- Only the first query of a file is printed: the second one is read and
-- translated, but its result is not shown.
SELECT name FROM reader WHERE town = 'linz';
SELECT name FROM reader;
