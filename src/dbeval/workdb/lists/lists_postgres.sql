-- List functions of Velmor's database-support mode, for PostgreSQL.
--
-- A program's list terms reach the database as calls of these functions
-- (the "#" list built-ins without their "#"). Lists are texts: "[]" is the
-- empty list, "[e1,e2,...]" a list of the element texts separated by commas
-- that stand outside brackets and double quotes, so nested lists and quoted
-- texts are single elements. Every element is non-empty. A text of any
-- other shape is no list: taking it apart gives NULL, the tests give
-- 'false'. NULL arguments give NULL.
--
-- Load into the working database once (psql -d DATABASE -f lists_postgres.sql);
-- running the file again replaces the functions.

-- The elements of a list, or NULL when the text is no list.
CREATE OR REPLACE FUNCTION velmor_list_elements(l text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  n integer := length(l);
  depth integer := 0;
  quoted boolean := false;
  start integer := 2;
  c text;
  elements text[] := '{}';
BEGIN
  IF n < 2 OR left(l, 1) <> '[' OR right(l, 1) <> ']' THEN
    RETURN NULL;
  END IF;
  IF n = 2 THEN
    RETURN elements;
  END IF;
  FOR i IN 2 .. n - 1 LOOP
    c := substr(l, i, 1);
    IF quoted THEN
      IF c = '"' THEN quoted := false; END IF;
    ELSIF c = '"' THEN
      quoted := true;
    ELSIF c = '[' THEN
      depth := depth + 1;
    ELSIF c = ']' THEN
      depth := depth - 1;
      IF depth < 0 THEN RETURN NULL; END IF;
    ELSIF c = ',' AND depth = 0 THEN
      IF i = start THEN RETURN NULL; END IF;
      elements := elements || substr(l, start, i - start);
      start := i + 1;
    END IF;
  END LOOP;
  IF quoted OR depth <> 0 OR start > n - 1 THEN
    RETURN NULL;
  END IF;
  RETURN elements || substr(l, start, n - start);
END
$$;

-- #head(L, E): the first element.
CREATE OR REPLACE FUNCTION head(l text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT (velmor_list_elements(l))[1]
$$;

-- #tail(L, T): the list without its first element.
CREATE OR REPLACE FUNCTION tail(l text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT CASE WHEN cardinality(e) = 1 THEN '[]'
              WHEN cardinality(e) > 1 THEN '[' || substr(l, length(e[1]) + 3) END
  FROM (SELECT velmor_list_elements(l) AS e) AS parts
$$;

-- #memberNth(L, I, E): element number I, counted from 1.
CREATE OR REPLACE FUNCTION membernth(l text, i bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT CASE WHEN i BETWEEN 1 AND 2147483647 THEN (velmor_list_elements(l))[i::integer] END
$$;

-- #unpack(L, true): L is a list with a first element.
CREATE OR REPLACE FUNCTION unpack(l text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT CASE WHEN cardinality(velmor_list_elements(l)) > 0 THEN 'true' ELSE 'false' END
$$;

-- #packHTok(T, true): T is a list (the empty list too).
CREATE OR REPLACE FUNCTION packhtok(t text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT CASE WHEN velmor_list_elements(t) IS NOT NULL THEN 'true' ELSE 'false' END
$$;

-- #pack(E, T, L): the list of first element E and rest T. #packDummy(E, L)
-- is called as pack(E, '[]'), where E may hold several elements already
-- joined by commas.
CREATE OR REPLACE FUNCTION pack(e text, t text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT CASE WHEN e = '' OR velmor_list_elements(t) IS NULL THEN NULL
              WHEN t = '[]' THEN '[' || e || ']'
              ELSE '[' || e || ',' || substr(t, 2) END
$$;

-- #cat(A, B, C): the text A followed by the text B.
CREATE OR REPLACE FUNCTION cat(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT a || b
$$;

-- Integer columns are passed as their decimal texts.
CREATE OR REPLACE FUNCTION head(l bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT head(l::text) $$;
CREATE OR REPLACE FUNCTION tail(l bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT tail(l::text) $$;
CREATE OR REPLACE FUNCTION membernth(l bigint, i bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT membernth(l::text, i) $$;
CREATE OR REPLACE FUNCTION unpack(l bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT unpack(l::text) $$;
CREATE OR REPLACE FUNCTION packhtok(t bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT packhtok(t::text) $$;
CREATE OR REPLACE FUNCTION pack(e bigint, t text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT pack(e::text, t) $$;
CREATE OR REPLACE FUNCTION pack(e text, t bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT pack(e, t::text) $$;
CREATE OR REPLACE FUNCTION pack(e bigint, t bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT pack(e::text, t::text) $$;
CREATE OR REPLACE FUNCTION cat(a bigint, b text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT a::text || b $$;
CREATE OR REPLACE FUNCTION cat(a text, b bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT a || b::text $$;
CREATE OR REPLACE FUNCTION cat(a bigint, b bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT a::text || b::text $$;
