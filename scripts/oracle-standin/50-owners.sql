-- Another owner's tables, as a migration login reads them: "QUENLOR_HR" owns REGIONS and
-- COUNTRIES (keys, indexes, NUMBER without precision) and grants SELECT on them to the login
-- that owns nothing ("QUENLOR_MIG") and to the stand-in user; SALARIES is granted to nobody.
-- The stand-in user has tables of the same names as neither (DEPT_EMP), so a qualified name
-- that the owner lacks must not reach the login's own table.
set role "QUENLOR_HR";
set search_path = "QUENLOR_HR", sys, oracle, pg_catalog, public;

create table "REGIONS" (
  "REGION_ID"   numeric(9, 0) not null constraint "REG_ID_PK" primary key,
  "REGION_NAME" varchar2(25),
  "AREA"        number
);
create unique index "REG_NAME_UX" on "REGIONS" ("REGION_NAME");
insert into "REGIONS" values
  (1, 'Europe', 10180000.5), (2, 'Americas', 42549000), (3, 'Asia', -0.000000000000000000000000000001),
  (4, 'Middle East and Africa', null);

create table "COUNTRIES" (
  "COUNTRY_ID"   char(2) not null,
  "REGION_ID"    numeric(9, 0) not null,
  "COUNTRY_NAME" nvarchar2(40),
  "JOINED"       oracle.date,
  constraint "COUNTRY_C_ID_PK" primary key ("COUNTRY_ID", "REGION_ID")
);
create index "COUNTR_REG_IX" on "COUNTRIES" ("REGION_ID" desc, "COUNTRY_NAME");
insert into "COUNTRIES" values
  ('BE', 1, 'Belgium', '1958-01-01 00:00:00'), ('CN', 3, '中国', null),
  ('US', 2, 'United States of America', '1945-10-24 12:30:00');

create table "SALARIES" ("ID" numeric(9, 0) not null primary key, "AMOUNT" numeric(12, 2));
insert into "SALARIES" values (1, 1000.5);

grant select on "REGIONS", "COUNTRIES" to "QUENLOR_MIG";
select format('grant select on "REGIONS", "COUNTRIES" to %I', :'user') \gexec
reset role;

-- The other schema's DEPT_EMP is readable by the stand-in user, as a granted table of the
-- same name: the schema restriction, not a missing grant, keeps it out of the user's listings.
select format('grant select on "QUENLOR_OTHER"."DEPT_EMP" to %I', :'user') \gexec
analyze;
