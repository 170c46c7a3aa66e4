-- List functions of Velmor's database-support mode, for MariaDB and MySQL.
--
-- A program's list terms reach the database as calls of these functions
-- (the "#" list built-ins without their "#"). Lists are texts: "[]" is the
-- empty list, "[e1,e2,...]" a list of the element texts separated by commas
-- that stand outside brackets and double quotes, so nested lists and quoted
-- texts are single elements. Every element is non-empty. A text of any
-- other shape is no list: taking it apart gives NULL, the tests give
-- 'false'. NULL arguments give NULL.
--
-- Load into the working database once with the command-line client, which
-- reads the DELIMITER lines (mariadb DATABASE < lists_mariadb.sql); running
-- the file again replaces the functions.

DELIMITER $$

-- Element number i (from 1) of a list, or its number of elements when i is
-- 0; NULL when the text is no list or has no such element.
DROP FUNCTION IF EXISTS velmor_list_scan $$
CREATE FUNCTION velmor_list_scan(l LONGTEXT, i BIGINT) RETURNS LONGTEXT
  DETERMINISTIC NO SQL
BEGIN
  DECLARE n INT DEFAULT CHAR_LENGTH(l);
  DECLARE depth INT DEFAULT 0;
  DECLARE quoted BOOLEAN DEFAULT FALSE;
  DECLARE start INT DEFAULT 2;
  DECLARE k INT DEFAULT 2;
  DECLARE counted BIGINT DEFAULT 0;
  DECLARE found LONGTEXT DEFAULT NULL;
  DECLARE c CHAR(1);
  IF l IS NULL OR i IS NULL OR i < 0 OR n < 2 OR LEFT(l, 1) <> '[' OR RIGHT(l, 1) <> ']' THEN
    RETURN NULL;
  END IF;
  IF n = 2 THEN
    RETURN IF(i = 0, '0', NULL);
  END IF;
  WHILE k <= n DO
    SET c = IF(k = n, ',', SUBSTRING(l, k, 1));
    IF k < n AND quoted THEN
      IF c = '"' THEN SET quoted = FALSE; END IF;
    ELSEIF k < n AND c = '"' THEN
      SET quoted = TRUE;
    ELSEIF k < n AND c = '[' THEN
      SET depth = depth + 1;
    ELSEIF k < n AND c = ']' THEN
      SET depth = depth - 1;
      IF depth < 0 THEN RETURN NULL; END IF;
    ELSEIF c = ',' AND depth = 0 THEN
      IF k = start OR (k = n AND quoted) THEN RETURN NULL; END IF;
      SET counted = counted + 1;
      IF counted = i THEN SET found = SUBSTRING(l, start, k - start); END IF;
      SET start = k + 1;
    END IF;
    SET k = k + 1;
  END WHILE;
  IF quoted OR depth <> 0 THEN
    RETURN NULL;
  END IF;
  RETURN IF(i = 0, CAST(counted AS CHAR), found);
END $$

-- #head(L, E): the first element.
DROP FUNCTION IF EXISTS head $$
CREATE FUNCTION head(l LONGTEXT) RETURNS LONGTEXT DETERMINISTIC NO SQL
  RETURN velmor_list_scan(l, 1) $$

-- #tail(L, T): the list without its first element.
DROP FUNCTION IF EXISTS tail $$
CREATE FUNCTION tail(l LONGTEXT) RETURNS LONGTEXT DETERMINISTIC NO SQL
BEGIN
  DECLARE n BIGINT DEFAULT CAST(velmor_list_scan(l, 0) AS SIGNED);
  IF n IS NULL OR n = 0 THEN RETURN NULL; END IF;
  IF n = 1 THEN RETURN '[]'; END IF;
  RETURN CONCAT('[', SUBSTRING(l, CHAR_LENGTH(velmor_list_scan(l, 1)) + 3));
END $$

-- #memberNth(L, I, E): element number I, counted from 1.
DROP FUNCTION IF EXISTS memberNth $$
CREATE FUNCTION memberNth(l LONGTEXT, i BIGINT) RETURNS LONGTEXT DETERMINISTIC NO SQL
  RETURN IF(i >= 1, velmor_list_scan(l, i), NULL) $$

-- #unpack(L, true): L is a list with a first element.
DROP FUNCTION IF EXISTS unpack $$
CREATE FUNCTION unpack(l LONGTEXT) RETURNS VARCHAR(5) DETERMINISTIC NO SQL
  RETURN IF(l IS NULL, NULL, IF(CAST(velmor_list_scan(l, 0) AS SIGNED) > 0, 'true', 'false')) $$

-- #packHTok(T, true): T is a list (the empty list too).
DROP FUNCTION IF EXISTS packHTok $$
CREATE FUNCTION packHTok(t LONGTEXT) RETURNS VARCHAR(5) DETERMINISTIC NO SQL
  RETURN IF(t IS NULL, NULL, IF(velmor_list_scan(t, 0) IS NOT NULL, 'true', 'false')) $$

-- #pack(E, T, L): the list of first element E and rest T. #packDummy(E, L)
-- is called as pack(E, '[]'), where E may hold several elements already
-- joined by commas.
DROP FUNCTION IF EXISTS pack $$
CREATE FUNCTION pack(e LONGTEXT, t LONGTEXT) RETURNS LONGTEXT DETERMINISTIC NO SQL
BEGIN
  IF e IS NULL OR CHAR_LENGTH(e) = 0 OR velmor_list_scan(t, 0) IS NULL THEN RETURN NULL; END IF;
  IF CHAR_LENGTH(t) = 2 THEN RETURN CONCAT('[', e, ']'); END IF;
  RETURN CONCAT('[', e, ',', SUBSTRING(t, 2));
END $$

-- #cat(A, B, C): the text A followed by the text B.
DROP FUNCTION IF EXISTS cat $$
CREATE FUNCTION cat(a LONGTEXT, b LONGTEXT) RETURNS LONGTEXT DETERMINISTIC NO SQL
  RETURN CONCAT(a, b) $$

DELIMITER ;
