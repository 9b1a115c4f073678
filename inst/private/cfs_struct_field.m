function s = cfs_struct_field (d, name)
  % Field `name` of d as a struct array, or an empty one when d has none.
  s = struct ([]);
  if (isfield (d, name) && ~ isempty (d.(name)))
    s = d.(name);
    if (~ isstruct (s))
      error ('tolvexan:badStruct', 'the field %s must be a struct array', name);
    end
  end
end
