-- Oracle stand-in for the tests and the demo: PostgreSQL 15 + orafce, reached through the
-- PostgreSQL ODBC driver, so the "Oracle" provider runs its own code against it.
--
-- Mirrors of Oracle:
--   * a login user owning a schema of the same upper-case name ("QUENLOR"), which is its
--     default schema, as an Oracle user owns its schema; a second user owning tables
--     ("QUENLOR_HR", 50-owners.sql) that grants SELECT on some of them, and a migration login
--     that owns nothing ("QUENLOR_MIG"), as a real migration reads another owner's tables;
--   * ALL_* views list what the session user may read (owned or granted), USER_* what it owns;
--   * the dictionary views ALL_TABLES, USER_TABLES, ALL_TAB_COLUMNS, ALL_INDEXES,
--     ALL_IND_COLUMNS, ALL_IND_EXPRESSIONS, ALL_CONSTRAINTS, ALL_CONS_COLUMNS with Oracle's
--     column names and value conventions: upper-case names, DATA_TYPE texts (NUMBER,
--     VARCHAR2, NVARCHAR2, CHAR, DATE, TIMESTAMP(6), CLOB, NCLOB, BLOB, RAW, BINARY_FLOAT,
--     BINARY_DOUBLE, INTERVAL ...), DATA_PRECISION/DATA_SCALE NULL for plain NUMBER,
--     DATA_LENGTH 22 for NUMBER and byte lengths for character types, NULLABLE 'Y'/'N',
--     UNIQUENESS 'UNIQUE'/'NONUNIQUE', DESCEND 'ASC'/'DESC', CONSTRAINT_TYPE 'P'/'U'/'R'/'C';
--   * ALL_TAB_IDENTITY_COLS (a PostgreSQL identity column, or a column whose default draws from
--     a sequence the column owns, as Oracle builds identity), ALL_SEQUENCES, ALL_TAB_COMMENTS,
--     ALL_COL_COMMENTS, ALL_VIEWS, ALL_TRIGGERS, ALL_OBJECTS, and on ALL_CONSTRAINTS the
--     DELETE_RULE of a foreign key and a "COL" IS NOT NULL check (type C, GENERATED NAME) for
--     each NOT NULL column outside the primary key; CHECK conditions (SEARCH_CONDITION) and
--     defaults (DATA_DEFAULT) in Oracle's text: no casts, IN and LIKE as written, SYSDATE and
--     SYSTIMESTAMP, an identity's default as "OWNER"."SEQ".nextval;
--   * a descending index column shows as a hidden SYS_NCnnnnn$ column in ALL_IND_COLUMNS
--     with its column in ALL_IND_EXPRESSIONS ("NAME"), and the index as FUNCTION-BASED NORMAL;
--   * recycle-bin tables (names BIN$...) are listed with DROPPED = 'YES';
--   * Oracle types: orafce's VARCHAR2 (length in bytes), NVARCHAR2 (length in characters),
--     oracle.date (no fractional seconds), plus the domains below for the names PostgreSQL lacks.
-- Not mirrored:
--   * unquoted identifiers fold to lower case (Oracle: upper case), so the dictionary views
--     and their columns have lower-case names: unquoted Oracle SQL resolves, but result
--     labels come back lower-case; tables use quoted upper-case names as Oracle stores them;
--   * BLOB is plain bytea (psqlODBC binds long binary data to bytea only, not to a domain);
--   * domains take no length: RAW(n) is written RAWn (RAW16, RAW2000), FLOAT(p) FLOATp (FLOAT126),
--     NUMBER(p,s) is written numeric(p,s); timestamps hold at most 6 fractional digits; no NCHAR,
--     LONG, ROWID;
--   * a computed NUMBER (an expression, not a table column) has no size in the PostgreSQL
--     driver's description (scripts/servers connects with UnknownSizes=1), as Oracle's reports
--     precision 0; a computed text has none either, where Oracle's driver knows its length;
--   * ALL_USERS lists the users that own a schema; unquoted names do not fold to upper case
--     (see above), so owners are written as stored ("QUENLOR_HR"."REGIONS");
--   * empty text is not NULL here, unlike Oracle's VARCHAR2; synonyms, packages, TNS and
--     Oracle's error numbers are absent (errors carry PostgreSQL SQLSTATEs); an identity
--     column's type is bigint or integer (a NUMBER column gets identity from an owned sequence).
-- Run by scripts/servers as superuser with psql variables :user and :password.

create extension if not exists orafce;

drop schema if exists "QUENLOR_OTHER" cascade;
drop schema if exists "QUENLOR_HR" cascade;
drop schema if exists "QUENLOR_MIG" cascade;
drop schema if exists "QUENLOR_MANY" cascade;
select format('drop schema if exists %I cascade', :'user') \gexec
drop schema if exists sys cascade;
drop schema if exists dbms_lob cascade;

select format('create role %I login password %L', :'user', :'password')
 where not exists (select 1 from pg_roles where rolname = :'user') \gexec
select format('alter role %I password %L', :'user', :'password') \gexec
select 'create role "QUENLOR_OTHER" nologin'
 where not exists (select 1 from pg_roles where rolname = 'QUENLOR_OTHER') \gexec
select 'create role "QUENLOR_MANY" nologin'
 where not exists (select 1 from pg_roles where rolname = 'QUENLOR_MANY') \gexec
-- Further Oracle users with the login's password: an owner of tables and a login owning nothing.
select format('create role %I login password %L', u, :'password')
  from unnest(array['QUENLOR_HR', 'QUENLOR_MIG']) u
 where not exists (select 1 from pg_roles where rolname = u) \gexec
select format('alter role %I password %L', u, :'password')
  from unnest(array['QUENLOR_HR', 'QUENLOR_MIG']) u \gexec

create schema sys;
grant usage on schema sys to public;

-- Oracle type names PostgreSQL lacks.
create domain sys.number as numeric;
create domain sys.binary_float as real;
create domain sys.binary_double as double precision;
create domain sys.clob as text;
create domain sys.nclob as text;
create domain sys.raw16 as bytea check (octet_length(value) <= 16);
create domain sys.raw2000 as bytea check (octet_length(value) <= 2000);
-- Oracle's FLOAT is a decimal NUMBER whose precision counts binary digits.
create domain sys.float126 as numeric;

-- DBMS_LOB.GETLENGTH: the characters of a CLOB, the bytes of a BLOB.
create schema dbms_lob;
grant usage on schema dbms_lob to public;
create function dbms_lob.getlength(text) returns bigint language sql immutable
  as 'select length($1)::bigint';
create function dbms_lob.getlength(bytea) returns bigint language sql immutable
  as 'select octet_length($1)::bigint';

select format('create schema %I authorization %I', :'user', :'user') \gexec
create schema "QUENLOR_OTHER" authorization "QUENLOR_OTHER";
select format('grant usage on schema "QUENLOR_OTHER" to %I', :'user') \gexec
create schema "QUENLOR_HR" authorization "QUENLOR_HR";
create schema "QUENLOR_MIG" authorization "QUENLOR_MIG";
-- An owner whose (many) tables the tests make as the login: a source of hundreds of tables.
create schema "QUENLOR_MANY" authorization "QUENLOR_MANY";
select format('grant usage, create on schema "QUENLOR_MANY" to %I', :'user') \gexec
-- Oracle has no schema privilege: what a grant on a table allows, the schema does not stop.
select format('grant usage on schema "QUENLOR_HR" to %I, "QUENLOR_MIG"', :'user') \gexec

-- Oracle DATE and the Oracle functions come before PostgreSQL's own.
select format('alter role %I set search_path = "$user", sys, oracle, pg_catalog, public', u),
       format('alter role %I set datestyle = %L', u, 'ISO, YMD'),
       format('alter role %I set timezone = %L', u, 'UTC')
  from unnest(array[:'user', 'QUENLOR_HR', 'QUENLOR_MIG']) u \gexec
