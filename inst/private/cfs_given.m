function tf = cfs_given (given, k, name)
  % True when struct array `given` has a field `name` whose entry k is
  % not empty.
  tf = isfield (given, name) && ~ isempty (given(k).(name));
end
