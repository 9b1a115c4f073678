function t = cfs_value_text (v)
  % A variable's value as cfsdisp shows it: a text in quotes, a number in
  % up to ten digits.
  if (ischar (v))
    t = ['''' v ''''];
  elseif (isempty (v))
    t = '[]';
  else
    t = num2str (v, 10);
  end
end
