DATALOG SCHEMA book(title, author, shelf), loan(title, reader), reader(name, town);
-- Books that nobody has borrowed.
SELECT title FROM book EXCEPT SELECT title FROM loan;
