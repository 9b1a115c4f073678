function p = cfs_var_plan (v, values, what, bad)
  % The description of a variable; its type defaults from its values (text
  % 7, numbers 6) and a text's size from the longest value.
  L = cfs_limits ();
  p.description = cfs_text_field (v, 'description', '', L.name, [what ' description'], bad);
  p.units = cfs_text_field (v, 'units', '', L.units, [what ' units'], bad);
  if (isfield (v, 'type') && ~ isempty (v.type))
    p.type = cfs_type_code (v.type, 2:7, what, bad);
  elseif (~ isempty (values) && ischar (values{1}))
    p.type = 7;
  else
    p.type = 6;
  end
  if (isfield (v, 'size') && ~ isempty (v.size))
    p.size = cfs_int_field (v, 'size', 0, -32768, 32767, [what ' size'], bad);
  elseif (p.type == 7)
    p.size = max ([1, cellfun(@numel, values)]);
  else
    t = cfs_types (p.type);
    p.size = t.size;
  end
  p.value = [];
end
