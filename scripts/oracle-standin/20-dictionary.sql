-- The Oracle dictionary views over pg_catalog (see 10-schema.sql for what they mirror).

-- Schemas that play Oracle users: those owned by ordinary (non-superuser) roles.
create view sys.ora_schemas as
  select n.oid, n.nspname::text as owner
    from pg_namespace n join pg_roles r on r.oid = n.nspowner
   where not r.rolsuper and n.nspname not like 'pg\_%';

-- The tables the session user may read: its own and those granted to it, as Oracle's ALL_*.
create view sys.ora_tables as
  select c.oid, s.owner, c.relname::text as table_name, c.relnatts
    from pg_class c join sys.ora_schemas s on s.oid = c.relnamespace
   where c.relkind in ('r', 'p')
     and has_schema_privilege(s.oid, 'USAGE')
     and has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE');

-- Oracle's type text, lengths, precision and scale of one column.
create function sys.ora_type(typ oid, typmod int,
    out data_type text, out data_length numeric, out data_precision numeric,
    out data_scale numeric, out char_length numeric, out char_used text)
language plpgsql stable as $$
declare
  nm text;
  sch text;
  base oid;
  fmt text;
  n int;
begin
  select t.typname, tn.nspname, t.typbasetype into nm, sch, base
    from pg_type t join pg_namespace tn on tn.oid = t.typnamespace where t.oid = typ;
  fmt := format_type(typ, typmod);
  char_length := 0;
  if sch = 'sys' and nm = 'number' or nm = 'numeric' then
    data_type := 'NUMBER';
    data_length := 22;
    if typmod >= 4 then
      data_precision := ((typmod - 4) >> 16) & 65535;
      data_scale := (typmod - 4) & 65535;
    end if;
  elsif nm in ('int2', 'int4', 'int8') then
    -- Oracle's INTEGER: NUMBER(38) with scale 0.
    data_type := 'NUMBER'; data_length := 22; data_scale := 0;
  elsif sch = 'oracle' and nm = 'varchar2' or nm = 'varchar' then
    data_type := 'VARCHAR2';
    n := case when typmod >= 4 then typmod - 4 else 4000 end;
    data_length := n; char_length := n; char_used := 'B';
  elsif sch = 'oracle' and nm = 'nvarchar2' then
    data_type := 'NVARCHAR2';
    n := case when typmod >= 4 then typmod - 4 else 2000 end;
    data_length := 2 * n; char_length := n; char_used := 'C';
  elsif nm = 'bpchar' then
    data_type := 'CHAR';
    n := case when typmod >= 4 then typmod - 4 else 1 end;
    data_length := n; char_length := n; char_used := 'B';
  elsif sch = 'oracle' and nm = 'date' or nm = 'date' then
    data_type := 'DATE'; data_length := 7;
  elsif nm in ('timestamp', 'timestamptz') then
    n := case when typmod >= 0 then typmod else 6 end;
    data_type := format('TIMESTAMP(%s)', n)
                 || case when nm = 'timestamptz' then ' WITH TIME ZONE' else '' end;
    data_length := case when nm = 'timestamptz' then 13 when n = 0 then 7 else 11 end;
    data_scale := n;
  elsif nm = 'interval' then
    if fmt like 'interval year%' or fmt like 'interval month%' then
      data_type := 'INTERVAL YEAR(2) TO MONTH'; data_length := 5;
      data_precision := 2; data_scale := 0;
    else
      data_type := 'INTERVAL DAY(2) TO SECOND(6)'; data_length := 11;
      data_precision := 2; data_scale := 6;
    end if;
  elsif sch = 'sys' and nm in ('clob', 'nclob') or nm in ('text', 'bytea') then
    data_type := case when nm = 'text' then 'CLOB' when nm = 'bytea' then 'BLOB' else upper(nm) end;
    data_length := 4000;
  elsif sch = 'sys' and nm ~ '^raw[0-9]+$' then
    data_type := 'RAW'; data_length := substr(nm, 4)::numeric;
  elsif sch = 'sys' and nm ~ '^float[0-9]+$' then
    data_type := 'FLOAT'; data_length := 22; data_precision := substr(nm, 6)::numeric;
  elsif sch = 'sys' and nm = 'binary_float' or nm = 'float4' then
    data_type := 'BINARY_FLOAT'; data_length := 4;
  elsif sch = 'sys' and nm = 'binary_double' or nm = 'float8' then
    data_type := 'BINARY_DOUBLE'; data_length := 8;
  elsif base <> 0 then
    select * into data_type, data_length, data_precision, data_scale, char_length, char_used
      from sys.ora_type(base, typmod);
  else
    data_type := upper(fmt); data_length := 0;
  end if;
end $$;

-- Whether every parenthesis of a text outside quotes is closed, never below zero.
create function sys.ora_balanced(t text) returns boolean
language plpgsql immutable as $$
declare
  depth int := 0;
  quote text := null;
  c text;
begin
  for i in 1 .. coalesce(length(t), 0) loop
    c := substr(t, i, 1);
    if quote is not null then
      if c = quote then quote := null; end if;
    elsif c in ('''', '"') then
      quote := c;
    elsif c = '(' then
      depth := depth + 1;
    elsif c = ')' then
      depth := depth - 1;
      if depth < 0 then return false; end if;
    end if;
  end loop;
  return depth = 0;
end $$;

-- An expression as Oracle's dictionary shows it (a CHECK's condition, a column's default):
-- without PostgreSQL's casts and extra parentheses, LIKE and IN as written, SYSDATE and
-- SYSTIMESTAMP by their names, a sequence's next value as "SEQ".nextval. Text literals are
-- set aside first, so that nothing inside one changes.
create function sys.ora_text(expr text) returns text
language plpgsql immutable as $$
declare
  t text := '';
  lits text[] := '{}';
  prev text;
  i int := 1;
  j int;
  n int := coalesce(length(expr), 0);
begin
  if expr is null then
    return null;
  end if;
  while i <= n loop
    if substr(expr, i, 1) = '''' then
      j := i + 1;
      while j <= n loop
        if substr(expr, j, 1) = '''' then
          exit when substr(expr, j + 1, 1) <> '''';
          j := j + 1;
        end if;
        j := j + 1;
      end loop;
      lits := lits || substr(expr, i, j - i + 1);
      t := t || chr(1) || cardinality(lits) || chr(1);
      i := j + 1;
    else
      t := t || substr(expr, i, 1);
      i := i + 1;
    end if;
  end loop;
  t := regexp_replace(t, 'nextval\(' || chr(1) || '([0-9]+)' || chr(1) || '::regclass\)',
                      chr(3) || '\1' || chr(3) || '.nextval', 'g');
  t := regexp_replace(t,
         '::("[^"]+"\.)?("[^"]+"|[a-z_][a-z0-9_]*( (varying|without time zone|with time zone|precision))*)(\([0-9, ]+\))?(\[\])?',
         '', 'g');
  -- The array in one pair of parentheses or two (a cast took the type off): both pairs or
  -- one, never one of them with the parenthesis that closes the whole condition.
  t := regexp_replace(t, '= ANY \(\(ARRAY\[([^]]*)\]\)\)', 'IN ' || chr(2) || '(\1)', 'g');
  t := regexp_replace(t, '= ANY \(ARRAY\[([^]]*)\]\)', 'IN ' || chr(2) || '(\1)', 'g');
  t := regexp_replace(t, '<> ALL \(\(ARRAY\[([^]]*)\]\)\)', 'NOT IN ' || chr(2) || '(\1)', 'g');
  t := regexp_replace(t, '<> ALL \(ARRAY\[([^]]*)\]\)', 'NOT IN ' || chr(2) || '(\1)', 'g');
  t := replace(replace(t, ' !~~ ', ' NOT LIKE '), ' ~~ ', ' LIKE ');
  t := regexp_replace(t, '(^|[^A-Za-z0-9_$])(oracle\.)?sysdate\(\)', '\1SYSDATE', 'g');
  t := regexp_replace(t, '(^|[^A-Za-z0-9_$])(statement_timestamp|now|transaction_timestamp)\(\)',
                      '\1SYSTIMESTAMP', 'g');
  -- Parentheses around one name, literal or number, but not a function's arguments or an IN list.
  loop
    prev := t;
    t := regexp_replace(t, '(^|[^A-Za-z0-9_"$' || chr(2) || '])\(("[^"]*"|' || chr(1) || '[0-9]+' || chr(1)
                           || '|-?[0-9.]+|[A-Za-z_][A-Za-z0-9_]*)\)', '\1\2', 'g');
    exit when t = prev;
  end loop;
  -- A condition wrapped whole in one pair.
  while left(t, 1) = '(' and right(t, 1) = ')' and sys.ora_balanced(substr(t, 2, length(t) - 2)) loop
    t := substr(t, 2, length(t) - 2);
  end loop;
  t := replace(t, chr(2), '');
  for k in reverse cardinality(lits) .. 1 loop
    -- A sequence's name as a quoted identifier, any other literal as it was.
    t := replace(t, chr(3) || k || chr(3),
                 '"' || replace(trim(both '"' from substr(lits[k], 2, length(lits[k]) - 2)), '''''', '''') || '"');
    t := replace(t, chr(1) || k || chr(1), lits[k]);
  end loop;
  return t;
end $$;

create view sys.all_tables as
  select t.owner, t.table_name,
         'USERS'::text as tablespace_name, 'VALID'::text as status,
         c.reltuples::numeric as num_rows, 'N'::text as temporary, 'NO'::text as nested,
         case when t.table_name like 'BIN$%' then 'YES' else 'NO' end as dropped,
         -- As Oracle's statistics: the average bytes of a row (the pages' bytes over the rows).
         case when c.reltuples > 0 then round(c.relpages::numeric * 8192 / c.reltuples) end as avg_row_len
    from sys.ora_tables t join pg_class c on c.oid = t.oid;

create view sys.user_tables as
  select table_name, tablespace_name, status, num_rows, temporary, nested, dropped, avg_row_len
    from sys.all_tables where owner = current_user;

-- Identity columns: a PostgreSQL identity column, or (as Oracle builds identity) a column whose
-- default draws from a sequence the column owns.
create view sys.ora_identity_sequences as
  select dep.refobjid as table_oid, dep.refobjsubid as attnum, sq.oid as sequence_oid,
         sq.relname::text as sequence_name,
         case when a.attidentity = 'a' then 'ALWAYS' else 'BY DEFAULT' end as generation_type
    from pg_depend dep
    join pg_class sq on sq.oid = dep.objid and sq.relkind = 'S'
    join pg_attribute a on a.attrelid = dep.refobjid and a.attnum = dep.refobjsubid
    left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
   where dep.classid = 'pg_class'::regclass and dep.refclassid = 'pg_class'::regclass
     and (dep.deptype = 'i' and a.attidentity in ('a', 'd')
          or dep.deptype = 'a' and pg_get_expr(d.adbin, d.adrelid) like 'nextval(%');

create view sys.all_tab_columns as
  select t.owner, t.table_name, a.attname::text as column_name,
         ty.data_type, null::text as data_type_mod, null::text as data_type_owner,
         ty.data_length, ty.data_precision, ty.data_scale,
         case when a.attnotnull then 'N' else 'Y' end as nullable,
         row_number() over (partition by t.oid order by a.attnum)::numeric as column_id,
         case when ids.sequence_name is not null
              then '"' || t.owner || '"."' || ids.sequence_name || '".nextval'
              else sys.ora_text(pg_get_expr(d.adbin, d.adrelid)) end as data_default,
         ty.char_length, ty.char_length as char_col_decl_length, ty.char_used,
         case when ids.sequence_name is not null then 'YES' else 'NO' end as identity_column
    from sys.ora_tables t
    join pg_attribute a on a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
    left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
    left join sys.ora_identity_sequences ids on ids.table_oid = t.oid and ids.attnum = a.attnum
    cross join lateral sys.ora_type(a.atttypid, a.atttypmod) ty;

create view sys.ora_index_keys as
  select i.indexrelid, i.indrelid, k.pos, k.attnum,
         (i.indoption[k.pos - 1] & 1) = 1 as descending
    from pg_index i
    cross join lateral unnest(i.indkey::int2[]) with ordinality as k(attnum, pos)
   where k.pos <= i.indnkeyatts;

create view sys.all_indexes as
  select t.owner, ic.relname::text as index_name,
         case when exists (select 1 from sys.ora_index_keys k
                            where k.indexrelid = i.indexrelid and (k.descending or k.attnum = 0))
              then 'FUNCTION-BASED NORMAL' else 'NORMAL' end as index_type,
         t.owner as table_owner, t.table_name, 'TABLE'::text as table_type,
         case when i.indisunique then 'UNIQUE' else 'NONUNIQUE' end as uniqueness,
         'USERS'::text as tablespace_name, 'VALID'::text as status
    from pg_index i
    join sys.ora_tables t on t.oid = i.indrelid
    join pg_class ic on ic.oid = i.indexrelid;

-- A descending or expression key is a hidden column, as Oracle keeps it.
create view sys.all_ind_columns as
  select t.owner as index_owner, ic.relname::text as index_name,
         t.owner as table_owner, t.table_name,
         case when k.descending or k.attnum = 0
              then 'SYS_NC' || lpad((t.relnatts + k.pos)::text, 5, '0') || '$'
              else a.attname::text end as column_name,
         k.pos::numeric as column_position,
         coalesce(ty.data_length, 34) as column_length,
         coalesce(ty.char_length, 0) as char_length,
         case when k.descending then 'DESC' else 'ASC' end as descend
    from sys.ora_index_keys k
    join sys.ora_tables t on t.oid = k.indrelid
    join pg_class ic on ic.oid = k.indexrelid
    left join pg_attribute a on a.attrelid = k.indrelid and a.attnum = k.attnum
    left join lateral sys.ora_type(a.atttypid, a.atttypmod) ty on k.attnum <> 0;

create view sys.all_ind_expressions as
  select t.owner as index_owner, ic.relname::text as index_name,
         t.owner as table_owner, t.table_name,
         case when k.attnum = 0 then pg_get_indexdef(k.indexrelid, k.pos::int, true)
              else '"' || a.attname || '"' end as column_expression,
         k.pos::numeric as column_position
    from sys.ora_index_keys k
    join sys.ora_tables t on t.oid = k.indrelid
    join pg_class ic on ic.oid = k.indexrelid
    left join pg_attribute a on a.attrelid = k.indrelid and a.attnum = k.attnum
   where k.descending or k.attnum = 0;

-- Oracle keeps a NOT NULL as a CHECK constraint of its own ("COL" IS NOT NULL, a generated
-- name); a primary key's columns need none.
create view sys.ora_not_null_checks as
  select t.owner, t.oid as table_oid, t.table_name, a.attnum, a.attname::text as column_name,
         'SYS_C' || lpad(t.oid::text, 7, '0') || lpad(a.attnum::text, 3, '0') as constraint_name
    from sys.ora_tables t
    join pg_attribute a on a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped and a.attnotnull
   where not exists (select 1 from pg_constraint p
                      where p.conrelid = t.oid and p.contype = 'p' and a.attnum = any (p.conkey));

create view sys.all_constraints as
  select t.owner, c.conname::text as constraint_name,
         case c.contype when 'p' then 'P' when 'u' then 'U' when 'f' then 'R' else 'C' end
           as constraint_type,
         t.table_name,
         case when c.contype = 'c' then sys.ora_text(pg_get_expr(c.conbin, c.conrelid)) end as search_condition,
         rs.owner as r_owner, rc.conname::text as r_constraint_name,
         'ENABLED'::text as status,
         case when c.contype in ('p', 'u') then t.owner end as index_owner,
         case when c.contype in ('p', 'u') then ic.relname::text end as index_name,
         case when c.contype = 'f' then
           case c.confdeltype when 'c' then 'CASCADE' when 'n' then 'SET NULL' else 'NO ACTION' end
         end as delete_rule,
         'USER NAME'::text as generated
    from pg_constraint c
    join sys.ora_tables t on t.oid = c.conrelid
    left join pg_class ic on ic.oid = c.conindid
    left join pg_constraint rc on c.contype = 'f' and rc.conrelid = c.confrelid
                              and rc.conindid = c.conindid and rc.contype in ('p', 'u')
    left join pg_class rt on rt.oid = rc.conrelid
    left join sys.ora_schemas rs on rs.oid = rt.relnamespace
   where c.contype in ('p', 'u', 'f', 'c')
  union all
  select n.owner, n.constraint_name, 'C', n.table_name, '"' || n.column_name || '" IS NOT NULL',
         null, null, 'ENABLED', null, null, null, 'GENERATED NAME'
    from sys.ora_not_null_checks n;

create view sys.all_cons_columns as
  select t.owner, c.conname::text as constraint_name, t.table_name,
         a.attname::text as column_name,
         case when c.contype <> 'c' then k.pos::numeric end as position
    from pg_constraint c
    join sys.ora_tables t on t.oid = c.conrelid
    cross join lateral unnest(c.conkey) with ordinality as k(attnum, pos)
    join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.attnum
   where c.contype in ('p', 'u', 'f', 'c')
  union all
  select n.owner, n.constraint_name, n.table_name, n.column_name, null
    from sys.ora_not_null_checks n;

create view sys.all_tab_identity_cols as
  select t.owner, t.table_name, a.attname::text as column_name, i.generation_type,
         i.sequence_name,
         format('START WITH: %s, INCREMENT BY: %s, MAX_VALUE: %s, MIN_VALUE: %s, CYCLE_FLAG: %s, '
                'CACHE_SIZE: %s, ORDER_FLAG: N',
                q.seqstart, q.seqincrement, q.seqmax, q.seqmin,
                case when q.seqcycle then 'Y' else 'N' end, q.seqcache) as identity_options
    from sys.ora_identity_sequences i
    join sys.ora_tables t on t.oid = i.table_oid
    join pg_attribute a on a.attrelid = i.table_oid and a.attnum = i.attnum
    join pg_sequence q on q.seqrelid = i.sequence_oid;

-- LAST_NUMBER: the next value the sequence gives. The last value is asked of the
-- sequence itself: joined through pg_sequences, the planner may ask it of other relations.
create view sys.all_sequences as
  select s.owner as sequence_owner, c.relname::text as sequence_name,
         q.seqmin::numeric as min_value, q.seqmax::numeric as max_value,
         q.seqincrement::numeric as increment_by,
         case when q.seqcycle then 'Y' else 'N' end as cycle_flag, 'N'::text as order_flag,
         q.seqcache::numeric as cache_size,
         coalesce(case when c.relkind = 'S' and has_sequence_privilege(c.oid, 'SELECT')
                       then pg_sequence_last_value(c.oid::regclass) end + q.seqincrement,
                  q.seqstart)::numeric as last_number
    from pg_class c
    join sys.ora_schemas s on s.oid = c.relnamespace
    join pg_sequence q on q.seqrelid = c.oid
   -- The privilege test errs on anything but a sequence: a CASE keeps the planner from asking it first.
   where case when c.relkind = 'S' then has_sequence_privilege(c.oid, 'SELECT') else false end;

create view sys.ora_views as
  select c.oid, s.owner, c.relname::text as view_name
    from pg_class c join sys.ora_schemas s on s.oid = c.relnamespace
   where c.relkind in ('v', 'm') and has_schema_privilege(s.oid, 'USAGE')
     and has_table_privilege(c.oid, 'SELECT');

create view sys.all_views as
  select v.owner, v.view_name, length(pg_get_viewdef(v.oid))::numeric as text_length,
         pg_get_viewdef(v.oid) as text
    from sys.ora_views v;

create view sys.all_tab_comments as
  select t.owner, t.table_name, 'TABLE'::text as table_type, d.description as comments
    from sys.ora_tables t
    left join pg_description d on d.objoid = t.oid and d.classoid = 'pg_class'::regclass and d.objsubid = 0
  union all
  select v.owner, v.view_name, 'VIEW', d.description
    from sys.ora_views v
    left join pg_description d on d.objoid = v.oid and d.classoid = 'pg_class'::regclass and d.objsubid = 0;

create view sys.all_col_comments as
  select t.owner, t.table_name, a.attname::text as column_name, d.description as comments
    from sys.ora_tables t
    join pg_attribute a on a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
    left join pg_description d on d.objoid = t.oid and d.classoid = 'pg_class'::regclass
                              and d.objsubid = a.attnum;

-- tgtype: 1 row, 2 before, 4 insert, 8 delete, 16 update, 64 instead of.
create view sys.all_triggers as
  select t.owner, g.tgname::text as trigger_name,
         case when g.tgtype & 64 <> 0 then 'INSTEAD OF'
              when g.tgtype & 2 <> 0 then 'BEFORE' else 'AFTER' end
           || case when g.tgtype & 1 <> 0 then ' EACH ROW' else ' STATEMENT' end as trigger_type,
         array_to_string(array_remove(array[
           case when g.tgtype & 4 <> 0 then 'INSERT' end,
           case when g.tgtype & 16 <> 0 then 'UPDATE' end,
           case when g.tgtype & 8 <> 0 then 'DELETE' end], null), ' OR ') as triggering_event,
         t.owner as table_owner, 'TABLE'::text as base_object_type, t.table_name,
         case when g.tgenabled = 'D' then 'DISABLED' else 'ENABLED' end as status
    from pg_trigger g join sys.ora_tables t on t.oid = g.tgrelid
   where not g.tgisinternal;

-- Packages and synonyms do not exist here.
create view sys.all_objects as
  select owner, table_name as object_name, 'TABLE'::text as object_type, 'VALID'::text as status
    from sys.ora_tables
  union all
  select owner, view_name, 'VIEW', 'VALID' from sys.ora_views
  union all
  select sequence_owner, sequence_name, 'SEQUENCE', 'VALID' from sys.all_sequences
  union all
  select owner, index_name, 'INDEX', 'VALID' from sys.all_indexes
  union all
  select owner, trigger_name, 'TRIGGER', 'VALID' from sys.all_triggers
  union all
  select s.owner, p.proname::text, case when p.prokind = 'p' then 'PROCEDURE' else 'FUNCTION' end, 'VALID'
    from pg_proc p join sys.ora_schemas s on s.oid = p.pronamespace
   where p.prokind in ('p', 'f') and has_function_privilege(p.oid, 'EXECUTE');

-- What the session user owns.
create view sys.user_tab_columns as
  select table_name, column_name, data_type, data_type_mod, data_type_owner, data_length,
         data_precision, data_scale, nullable, column_id, data_default, char_length,
         char_col_decl_length, char_used, identity_column
    from sys.all_tab_columns where owner = current_user;

create view sys.user_indexes as
  select index_name, index_type, table_owner, table_name, table_type, uniqueness,
         tablespace_name, status
    from sys.all_indexes where owner = current_user;

create view sys.user_ind_columns as
  select index_name, table_name, column_name, column_position, column_length, char_length, descend
    from sys.all_ind_columns where index_owner = current_user;

create view sys.user_constraints as
  select * from sys.all_constraints where owner = current_user;

create view sys.user_cons_columns as
  select * from sys.all_cons_columns where owner = current_user;

create view sys.user_tab_identity_cols as
  select table_name, column_name, generation_type, sequence_name, identity_options
    from sys.all_tab_identity_cols where owner = current_user;

create view sys.user_sequences as
  select sequence_name, min_value, max_value, increment_by, cycle_flag, order_flag, cache_size, last_number
    from sys.all_sequences where sequence_owner = current_user;

create view sys.user_views as
  select view_name, text_length, text from sys.all_views where owner = current_user;

create view sys.user_tab_comments as
  select table_name, table_type, comments from sys.all_tab_comments where owner = current_user;

create view sys.user_col_comments as
  select table_name, column_name, comments from sys.all_col_comments where owner = current_user;

create view sys.user_triggers as
  select trigger_name, trigger_type, triggering_event, table_owner, base_object_type, table_name, status
    from sys.all_triggers where owner = current_user;

create view sys.user_objects as
  select object_name, object_type, status from sys.all_objects where owner = current_user;

create view sys.all_users as
  select owner as username from sys.ora_schemas;

grant select on all tables in schema sys to public;
