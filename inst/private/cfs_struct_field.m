function s = cfs_struct_field (d, name, bad)
  % Field `name` of d as a struct array, or an empty one when d has none;
  % anything else is an error raised through bad.
  s = struct ([]);
  if (isfield (d, name) && ~ isempty (d.(name)))
    s = d.(name);
    if (~ isstruct (s))
      bad ('the field %s must be a struct array', name);
    end
  end
end
