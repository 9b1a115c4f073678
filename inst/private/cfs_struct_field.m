function s = cfs_struct_field (d, name, bad)
  % Field `name` of d as a struct array, or an empty one when d has none
  % or an empty value that is not a struct; anything else is an error
  % raised through bad. An empty struct array keeps its fields, so that a
  % 1x0 sections of what cfsread returns still says what its entries hold.
  s = struct ([]);
  if (isfield (d, name) && (isstruct (d.(name)) || ~ isempty (d.(name))))
    s = d.(name);
    if (~ isstruct (s))
      bad ('the field %s must be a struct array, not %s', name, cfs_shown (s));
    end
  end
end
