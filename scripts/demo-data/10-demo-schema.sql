-- Sample schema of the demo, loaded into the Oracle stand-in as its user (schema QUENLOR).
-- Tables carry the DEMO_ prefix and are rebuilt on every demo run; the test fixture is
-- left alone. Oracle types as the stand-in provides them: NUMBER(p,s) as numeric(p,s),
-- VARCHAR2, NVARCHAR2, CHAR, DATE (oracle.date), TIMESTAMP(6), CLOB, BLOB (bytea).
-- Besides columns and keys the schema has what an application schema has: foreign keys
-- (with ON DELETE CASCADE), defaults of each kind (literals, SYSDATE, SYSTIMESTAMP, and
-- one that is neither), checks MySQL can take and one it cannot, an identity column and
-- comments in Chinese.
\set ON_ERROR_STOP 1
set client_min_messages = warning;

drop table if exists "DEMO_PAYMENTS", "DEMO_CUSTOMERS", "DEMO_ORDERS", "DEMO_EMPLOYEES", "DEMO_DEPARTMENTS";

create table "DEMO_DEPARTMENTS" (
  "DEPT_ID"  numeric(4, 0) not null constraint "PK_DEMO_DEPARTMENTS" primary key,
  "NAME"     nvarchar2(60) not null,
  "LOCATION" varchar2(40) default 'HQ',
  "CREATED"  oracle.date default oracle.sysdate(),
  constraint "CK_DEMO_DEPARTMENTS_ID" check ("DEPT_ID" between 1 and 9999)
);
comment on table "DEMO_DEPARTMENTS" is '部门 departments';
comment on column "DEMO_DEPARTMENTS"."NAME" is '部门名称';

create table "DEMO_EMPLOYEES" (
  "EMP_ID"     numeric(9, 0) not null constraint "PK_DEMO_EMPLOYEES" primary key,
  "DEPT_ID"    numeric(4, 0) not null,
  "FIRST_NAME" nvarchar2(40),
  "LAST_NAME"  nvarchar2(40),
  "EMAIL"      varchar2(80),
  "HIRED"      oracle.date,
  "SALARY"     numeric(10, 2),
  "BONUS"      numeric(10, 2),
  "UPDATED"    timestamp(6) default now(),
  "RESUME"     clob,
  "PHOTO"      bytea,
  constraint "FK_DEMO_EMPLOYEES_DEPT" foreign key ("DEPT_ID") references "DEMO_DEPARTMENTS" on delete cascade,
  constraint "CK_DEMO_EMPLOYEES_SALARY" check ("SALARY" >= 0),
  -- ABS is not among the functions translated: reported, not created
  constraint "CK_DEMO_EMPLOYEES_BONUS" check (abs("BONUS") < 100000)
);
comment on table "DEMO_EMPLOYEES" is '员工 employees';
comment on column "DEMO_EMPLOYEES"."FIRST_NAME" is '名';
comment on column "DEMO_EMPLOYEES"."LAST_NAME" is '姓';
create index "IX_DEMO_EMPLOYEES_DEPT" on "DEMO_EMPLOYEES" ("DEPT_ID");
create unique index "UX_DEMO_EMPLOYEES_EMAIL" on "DEMO_EMPLOYEES" ("EMAIL");

-- ORDER_ID is an identity column as Oracle builds one (a column drawing from a sequence it
-- owns), whose next value (30001) lies above the copied rows.
drop sequence if exists "DEMO_ORDERS_SEQ";
create sequence "DEMO_ORDERS_SEQ" start with 30001;
create table "DEMO_ORDERS" (
  "ORDER_ID" numeric(12, 0) default nextval('"DEMO_ORDERS_SEQ"') not null
             constraint "PK_DEMO_ORDERS" primary key,
  "EMP_ID"   numeric(9, 0) not null,
  "ORDERED"  timestamp(6) not null,
  "AMOUNT"   numeric(14, 2) default 0 not null,
  "STATUS"   char(1) default 'N',
  "REMARK"   nvarchar2(200),
  constraint "FK_DEMO_ORDERS_EMP" foreign key ("EMP_ID") references "DEMO_EMPLOYEES" on delete cascade,
  constraint "CK_DEMO_ORDERS_STATUS" check ("STATUS" in ('N', 'P', 'S', 'C'))
);
alter sequence "DEMO_ORDERS_SEQ" owned by "DEMO_ORDERS"."ORDER_ID";
comment on column "DEMO_ORDERS"."STATUS" is 'N 新建, P 处理中, S 已发货, C 已取消';
create index "IX_DEMO_ORDERS_EMP" on "DEMO_ORDERS" ("EMP_ID", "ORDERED" desc);

-- The destination of the demo pre-creates this table with a short NAME column and a
-- NOT NULL PHONE column: the long names and the missing phones are repaired on the way.
create table "DEMO_CUSTOMERS" (
  "CUST_ID" numeric(9, 0) not null constraint "PK_DEMO_CUSTOMERS" primary key,
  "NAME"    nvarchar2(100) not null,
  "PHONE"   varchar2(30),
  "REGION"  varchar2(20)
);

-- The destination pre-creates this table refusing negative amounts: those rows end in
-- the error files.
create table "DEMO_PAYMENTS" (
  "PAY_ID"  numeric(12, 0) not null constraint "PK_DEMO_PAYMENTS" primary key,
  "CUST_ID" numeric(9, 0) not null,
  "AMOUNT"  numeric(12, 2) not null,
  "PAID"    oracle.date,
  constraint "FK_DEMO_PAYMENTS_CUST" foreign key ("CUST_ID") references "DEMO_CUSTOMERS"
);
